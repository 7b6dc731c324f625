#pragma once
// The program's answers to what the scan asks of it: the current server, the schedule log,
// the main frame's settings and connection, and the directory facts of the current server.

#include "scan/ScanServices.h"

// Every answer the scan needs, as the program gives them.
ScanServices DefaultScanServices();
