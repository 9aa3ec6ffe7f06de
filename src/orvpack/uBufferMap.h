/*
 * Maps a buffer in the constructor and unmaps it in the destructor, only when the map succeeded; a
 * null buffer or a failed map gives ok() false, null data and size 0, and copying is deleted so
 * the unmap happens once.
 */
#pragma once
// A buffer mapped for the lifetime of the object.
#include <gst/gst.h>

class TBufferMap {
public:
    TBufferMap(GstBuffer* buf, GstMapFlags flags) : m_buf(buf)
    {
        m_ok = buf && gst_buffer_map(buf, &m_info, flags);
    }
    ~TBufferMap()
    {
        if (m_ok)
            gst_buffer_unmap(m_buf, &m_info);
    }
    TBufferMap(const TBufferMap&) = delete;
    TBufferMap& operator=(const TBufferMap&) = delete;
    bool ok() const { return m_ok; }
    guint8* data() const { return m_ok ? m_info.data : nullptr; }
    gsize size() const { return m_ok ? m_info.size : 0; }

private:
    GstBuffer* m_buf;
    GstMapInfo m_info{};
    bool m_ok = false;
};
