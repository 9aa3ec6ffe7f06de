#pragma once
// Registers the program's own elements with GStreamer. Call once after gst_init;
// later calls do nothing and return the first result.
#include <QString>

bool RegisterOrvElements();

// Element factory kept for a filter record's CLSID; empty when none.
QString FactoryForClsid(const QString& clsid);

// Identifiers of the program's own filter records.
inline const QString kClsidVideoNotifier = QStringLiteral("{B5876E86-32D4-4CAD-B3B7-772BF0966F73}");
inline const QString kClsidAudioNotifier = QStringLiteral("{EEB59708-9EEF-4CBB-A5FA-F1B0C67F72FB}");
inline const QString kClsidAVDummy = QStringLiteral("{83036780-D1E1-49D3-8CE7-77DA63D25D8F}");
inline const QString kClsidResampler = QStringLiteral("{18BC11A5-B646-438D-A837-755D0EEDE20E}");
inline const QString kClsidFramesNotifier = QStringLiteral("{5104DD25-61F8-458D-AD1D-FCCF8BA18B60}");
