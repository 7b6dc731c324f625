#include "data/CancelFlag.h"

std::atomic<bool> g_bCancelRequested{false};
