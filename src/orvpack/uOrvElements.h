#pragma once
// The program's own elements in one table: the filter record identifier each one is
// known by, its element factory name and its type. Registration and the lookup by
// identifier both read the table, so a new element is its file pair plus one row.
#include <QString>

#include <glib-object.h>

#include <span>

struct TOrvElement {
    const char* Clsid;    // the filter record's identifier, upper case with braces
    const char* Factory;  // the element factory name, also its debug category
    GType (*Type)();
};

std::span<const TOrvElement> OrvElements();

// Registers every element of the table with GStreamer. Call once after gst_init;
// later calls do nothing and return the first result.
bool RegisterOrvElements();

// Element factory kept for a filter record's identifier; empty when none.
QString FactoryForClsid(const QString& clsid);
