/*
 * Defines the one shared cancel flag, which starts as zero.
 */
#include "app/CancelFlag.h"

std::atomic<BYTE> g_bCancelRequested{0};
