#pragma once
// The recorder behind a metafile DC: every call made on the DC becomes a WMF record.
#include <cstdint>
#include <vector>

#include "win16/gdi/dc_internal.h"
#include "win16/gdi/meta_records.h"

namespace win16::gdi {

class MetafileRecorder final : public MetaRecorder {
public:
    void Record(uint16_t function, std::initializer_list<uint16_t> params) override;
    void SelectObject(HGDIOBJ obj) override;
    void ObjectDeleted(HGDIOBJ obj) override;
    void Poly(uint16_t function, const POINT* pts, int count) override;
    void TextOut(int x, int y, const char* text, int count) override;
    void ExtTextOut(int x, int y, UINT options, const RECT* rect, const char* text, int count,
                    const int16_t* dx) override;
    void StretchBlt(int x, int y, int w, int h, DC* src, int sx, int sy, int sw, int sh, DWORD rop) override;

    // A DIB drawn on the DC: `info` and `bits` as the caller gave them, checked already.
    void DibRecord(uint16_t function, const std::vector<uint16_t>& words, const uint8_t* info,
                   size_t infoBytes, const uint8_t* bits, size_t bitsBytes);
    // The bits so far, closed with META_EOF.
    std::vector<uint8_t> Finish();

private:
    int SlotOf(HGDIOBJ obj) const; // -1 when the metafile has not used it
    int NewSlot(HGDIOBJ obj);
    bool CreateRecord(HGDIOBJ obj); // false for an object a metafile cannot hold

    MetaWriter writer_;
    std::vector<HGDIOBJ> slots_; // 0 = free
};

// The recorder of a metafile DC, nullptr for other DCs.
MetafileRecorder* RecorderOf(DC* dc);

} // namespace win16::gdi
