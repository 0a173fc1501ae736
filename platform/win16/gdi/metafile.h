#pragma once
// Windows metafiles: a metafile handle is a global block of WMF records with a flag, so its bits
// go into documents and onto the clipboard as they are.
#include <cstdint>

#include "win16/gdi/wmf_functions.h"
#include "win16/types.h"

namespace win16 {

#pragma pack(push, 1)
struct METAFILEPICT {
    int16_t mm;
    int16_t xExt;
    int16_t yExt;
    HMETAFILE hMF;
};

struct METAHEADER {
    WORD mtType;       // 1 memory, 2 disk
    WORD mtHeaderSize; // in words: 9
    WORD mtVersion;    // 0x0300
    DWORD mtSize;      // whole metafile, in words
    WORD mtNoObjects;  // slots of the object table
    DWORD mtMaxRecord; // largest record, in words
    WORD mtNoParameters;
};

struct METARECORD {
    DWORD rdSize; // in words, these six bytes included
    WORD rdFunction;
    WORD rdParm[1];
};

// The header of a placeable metafile file, before its METAHEADER.
struct PLACEABLEMETAHEADER {
    DWORD key; // kPlaceableMetafileKey
    WORD hmf;
    RECT bbox;
    WORD inch;
    DWORD reserved;
    WORD checksum; // XOR of the ten words before it
};
#pragma pack(pop)

static_assert(sizeof(METAFILEPICT) == 8);
static_assert(sizeof(METAHEADER) == 18);
static_assert(sizeof(PLACEABLEMETAHEADER) == 22);

constexpr DWORD kPlaceableMetafileKey = 0x9AC6CDD7;

// Recording: a metafile DC (lpszFile must be NULL: memory metafiles only) and its closing.
HDC CreateMetaFile(const char* lpszFile);
HMETAFILE CloseMetaFile(HDC hdc);
// The handle stays the same: the block becomes a metafile, and back a block (the metafile is gone).
HMETAFILE SetMetaFileBits(HGLOBAL hmem);
HGLOBAL GetMetaFileBits(HMETAFILE hmf);
// A memory copy (lpszFile must be NULL).
HMETAFILE CopyMetaFile(HMETAFILE hmf, const char* lpszFile);
BOOL DeleteMetaFile(HMETAFILE hmf);
// Plays the records on hdc; a damaged metafile is refused before anything is drawn.
BOOL PlayMetaFile(HDC hdc, HMETAFILE hmf);

} // namespace win16
