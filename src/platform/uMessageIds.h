#pragma once
// Every window message number of the program, in one place: any library may post to
// the hidden window of any action component. Each line says what the message carries;
// a record travels as a copy in TMessage::Record (see uMessages.h), never as a pointer.
#include <QtGlobal>

// ---- Media engine: posted from streaming threads to the media components
constexpr quint32 WM_ORV_SNAPSHOT = 0x2401;          // sent; Record: TSnapshotRequest (the slot the picture goes into); Result 1 when taken
constexpr quint32 WM_ORV_VIDEOFORMAT = 0x2403;    // Record: TVideoData
constexpr quint32 WM_ORV_AUDIOFORMAT = 0x2404;    // WParam 3, then 9; Record: TAudioData
constexpr quint32 WM_ORV_DVCODE = 0x240A;         // Record: TDVframeData
constexpr quint32 WM_ORV_SCENE = 0x240D;          // LParam 0 start, 1 end; Record: TDVframeData
constexpr quint32 WM_ORV_TIMECODE = 0x2420;       // Record: QString, the time code text
constexpr quint32 WM_ORV_FRAMEDURATION = 0x2421;  // WParam: low 32 bits of the frame duration
constexpr quint32 WM_ORV_GRAPHEVENT = 0x24F0;     // WParam: HRESULT; LParam: graph generation
constexpr quint32 WM_ORV_STATESETTLED = 0x24F1;   // the graph's state change completed or failed; LParam: graph generation

constexpr qint64 kAudioFormatFirst = 3;
constexpr qint64 kAudioFormatSecond = 9;

// ---- Build thread: sent (synchronously) to the main window around each build
constexpr quint32 WM_BUILD_STARTING = 3029;  // the main thread stops the graph
constexpr quint32 WM_BUILD_FINISHED = 3027;  // the main thread takes over the new graph

// ---- File box worker: events of a listing job, handled on the main thread
constexpr quint32 WM_FILEBOX_OPENSTART = 0x2450;      // sent
constexpr quint32 WM_FILEBOX_OPENEND = 0x2451;        // sent
constexpr quint32 WM_FILEBOX_FOLDERFOUND = 0x2452;    // sent; Record: QString, the folder
constexpr quint32 WM_FILEBOX_TESTEXTENSION = 0x2453;  // sent; Record: QString; Result: accepted
constexpr quint32 WM_FILEBOX_BEFORELISTER = 0x2454;   // sent; Record: shared_ptr<TBaseSRFichier>, a copy; Result: go on
constexpr quint32 WM_FILEBOX_IDLE = 0x2455;           // posted: the worker has no job
constexpr quint32 WM_FILEBOX_FILESFOUND = 0x2456;     // posted: listed records wait in the box's queue
