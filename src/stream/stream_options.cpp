/*
 * Holds the one global StreamOptions, starting from its member defaults.
 */
#include "stream/stream_options.h"

StreamOptions g_streamOptions;
