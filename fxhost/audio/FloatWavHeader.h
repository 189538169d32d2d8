// libsndfile writes 32-bit float WAV with the extensible format chunk when
// it goes through self-downgrading RF64, and without the extension size
// when it writes plain WAV. Readers such as sox take that chunk as
// missing its extended part and warn on every file; the plain float form
// (format 3, 18 bytes, no extension) is what they expect.
#pragma once

#include <string>

// Not for a file that carries a channel mask: only the extensible chunk
// holds one (sox 14.4 warns about every extensible float chunk, even a
// correct one; other readers take it).
// Rewrites the header of a finished WAV or RF64 file in place: an
// extensible float format chunk becomes the plain one, and the JUNK chunk in
// front of it grows by the bytes saved (in RF64, where ds64 comes first, a
// JUNK chunk after it takes them); a 16-byte float format chunk gains its
// extension size from the padding chunk before the samples. No sample
// moves. Any other file is left as it is. Throws HostError when the file
// cannot be rewritten.
void plainFloatFormatChunk(const std::string& path);

// The RF64 writer adds a PEAK chunk to every float file whatever it is
// told, stamped with the time of writing: two renders of the same audio
// would differ. Rewrites it in place as a JUNK chunk of zeros. Throws
// HostError when the file cannot be rewritten.
void blankPeakChunk(const std::string& path);
