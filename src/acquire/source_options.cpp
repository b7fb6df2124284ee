#include "acquire/source_options.h"

