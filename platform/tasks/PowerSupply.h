#pragma once
// Whether the computer runs on batteries, for the two battery settings of a task: "don't
// start if on batteries" and "stop if going on batteries". Read from the kernel's power-supply
// folder (the setting "PowerSupplyFolder", by default /sys/class/power_supply): the computer
// runs on batteries when one of its own batteries (not a mouse's or a keyboard's) is
// discharging and no mains or USB supply is online. A computer without batteries never does.

#include <QString>

// The folder of the setting, or the kernel's own.
QString PowerSupplyFolder();
bool IsOnBatteries(const QString& powerSupplyFolder);
