#pragma once
// The scan's database over the database layer's scan connection (CMorvikDatabase).

#include "scan/ScanDatabase.h"

std::unique_ptr<IScanDatabase> CreateMorvikScanDatabase();
