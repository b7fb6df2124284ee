#include "acquire/source_options.h"

SourceOptions g_sourceOptions;
