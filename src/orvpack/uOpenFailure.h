#pragma once
// Plain French words for what keeps a file from playing: the codec nothing decodes,
// an encrypted stream, the error GStreamer posted. GStreamer's own texts, with their
// source paths, belong in the log; a person reads these.
#include <gst/gst.h>

#include <QString>

// Whether the caps are those of an encrypted stream (the demuxer names the codec
// underneath but nothing here can decrypt it).
bool StreamEncrypted(const GstCaps* caps);

// "la vidéo H.264 (High Profile)", "l'audio AMR-WB", "le flux X": the stream named by
// its codec (the codec under the encryption for an encrypted one).
QString StreamWords(const GstCaps* caps);

// Why a stream that no decoder takes is left out: "la vidéo H.264 est chiffrée",
// "aucun décodeur pour la vidéo Dirac".
QString UndecodableStreamText(const GstCaps* caps);

// The text of an error posted on the bus by src: what failed, named by the codec of
// the element's input when it has one. detail is GStreamer's debug text, only searched
// for the name of a missing plugin package.
QString BusErrorText(const GError* error, const QString& detail, GstObject* src);

// A missing-plugin message in plain words: "aucun décodeur pour la vidéo Dirac".
QString MissingPluginText(GstMessage* message);
