/*
 * Defines the global OutputOptions, holding the struct's default settings.
 */
#include "output/output_options.h"

OutputOptions g_outputOptions;
