#pragma once
// Metafile pictures: placeable metafile files, METAFILEPICT blocks and the walk over a
// metafile's records.
#include <cstdint>

#include "richtext/engine/services_print.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// The metafile of a placeable metafile file with its 22-byte header; 0 for a wrong key, a
// zero units-per-inch, an empty box, a METAHEADER that does not fit the file or a short read.
KW_RTC_API win16::HMETAFILE ReadPlaceableMetafile(const char* fileName, win16::PLACEABLEMETAHEADER* header);

// The natural size in pixels of a placeable box on a device.
KW_RTC_API void PlaceableNaturalSize(win16::HDC dc, const win16::PLACEABLEMETAHEADER& header, uint16_t* width,
                                     uint16_t* height);

// The natural size in pixels of a METAFILEPICT on a device, and the size option its mapping
// mode gives a new picture.
KW_RTC_API uint16_t MetafilePictNaturalSize(win16::HDC dc, const win16::METAFILEPICT& pict, uint16_t* width,
                                            uint16_t* height);

// Byte offset of the first record after the header with the function number, its parameter
// words copied (at most bufferWords); 0 when there is none before a record shorter than three
// words or one that passes the bits.
KW_RTC_API uint32_t FindMetafileRecord(const void* bits, uint32_t byteCount, uint16_t function,
                                       uint16_t* buffer, uint16_t bufferWords);

// CopyMetafilePict, BitmapToMetafile and MakeMetafilePict (width and height 0: the extents from
// the metafile's first SetWindowExt record) are declared with the engine's picture services.

} // namespace kw::rtc
