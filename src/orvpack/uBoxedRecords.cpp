/*
 * Registers TVideoData, TAudioData and TDVframeData as GLib boxed types whose copy uses the
 * record's copy constructor with new and whose free uses delete; each get_type function registers
 * its type once through a function-local static.
 */
#include "uBoxedRecords.h"

namespace {

template <typename T>
gpointer CopyRecord(gpointer record)
{
    return new T(*static_cast<const T*>(record));
}

template <typename T>
void FreeRecord(gpointer record)
{
    delete static_cast<T*>(record);
}

template <typename T>
GType RegisterRecord(const char* name)
{
    return g_boxed_type_register_static(name, CopyRecord<T>, FreeRecord<T>);
}

} // namespace

GType orv_video_data_get_type()
{
    static const GType type = RegisterRecord<TVideoData>("TVideoData");
    return type;
}

GType orv_audio_data_get_type()
{
    static const GType type = RegisterRecord<TAudioData>("TAudioData");
    return type;
}

GType orv_dv_frame_data_get_type()
{
    static const GType type = RegisterRecord<TDVframeData>("TDVframeData");
    return type;
}
