#pragma once
// The hardware decoding choices GStreamer offers on Linux, and whether the decoders of
// each are registered on this machine. The stored value of a choice keeps the numbers
// of the preference ("HWDecoder"): 0 software, 1 NVIDIA, 2 Intel, 3 VA-API; older
// stores may hold 4 (VA-API too) and 5 (software); 6 is V4L2 stateless.
#include <QString>
#include <QStringList>
#include <vector>

struct THardwareChoice {
    int Value = 0;           // the stored value
    QString Caption;         // the radio button's text
    QString Family;          // the family's name in log lines; empty for software
    QStringList Plugins;     // GStreamer plugins that bring the family's decoders
};

// The choices in the order the options page lists them.
const std::vector<THardwareChoice>& HardwareChoices();
// The choice a stored value stands for (4 is VA-API, 5 and unknown values software).
int CanonicalHardwareChoice(int value);

QString HardwareFamilyName(int choice);  // empty for the software choices
bool HardwareFamilyInstalled(int choice);
// Why a choice cannot be used here, in French; empty when it can.
QString HardwareUnavailableReason(int choice);
// Logs one line when the family of choice is missing; true when it is missing.
bool ReportMissingHardwareFamily(int choice);
