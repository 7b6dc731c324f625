#include "scan/ScanServices.h"

ScanServices& GetScanServices()
{
    static ScanServices services;
    return services;
}
