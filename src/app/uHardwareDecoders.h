#pragma once
// Whether the hardware decoder family of a decoding choice is installed; when it is
// not, decoding stays in software and one line says so.
#include <QString>

// 0 software, 1 NVIDIA, 2 Intel, 3/4 VA-API, 5 software.
QString HardwareFamilyName(int choice);  // empty for the software choices
bool HardwareFamilyInstalled(int choice);
// Logs one line when the family of choice is missing; true when it is missing.
bool ReportMissingHardwareFamily(int choice);
