/*
 * Keeps a picture as a cairo RGB24 surface, four bytes a pixel, and owns that surface. A picture
 * without area has no surface, so Row needs a non-empty image and a y inside it. Code that reaches
 * pixels through Row calls Flush before and MarkDirty after writing, so that cairo and the direct
 * access see each other's work.
 */
#include <algorithm>
#include <cstring>

#include "win16/gdi/objects_internal.h"

namespace win16::gdi {

Image::~Image() {
    if (surface_) cairo_surface_destroy(surface_);
}

bool Image::Create(int width, int height) {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = nullptr;
    width_ = height_ = 0;
    // A negative size fails after the old picture is gone; a zero size succeeds without a surface.
    if (width < 0 || height < 0) return false;
    if (width == 0 || height == 0) return true;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
    }
    cairo_surface_flush(s);
    std::memset(cairo_image_surface_get_data(s), 0,
                static_cast<size_t>(cairo_image_surface_get_stride(s)) * height);
    cairo_surface_mark_dirty(s);
    surface_ = s;
    width_ = width;
    height_ = height;
    return true;
}

bool Image::Resize(int width, int height) {
    if (width == width_ && height == height_) return true;
    // Built apart, so a failure leaves the old picture intact; after the swaps `next` frees the
    // old surface.
    Image next;
    if (!next.Create(width, height)) return false;
    Flush();
    const int w = std::min(width, width_), h = std::min(height, height_);
    for (int y = 0; y < h; ++y) std::memcpy(next.Row(y), Row(y), static_cast<size_t>(w) * 4);
    next.MarkDirty();
    std::swap(surface_, next.surface_);
    std::swap(width_, next.width_);
    std::swap(height_, next.height_);
    return true;
}

uint32_t* Image::Row(int y) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_) +
                                       static_cast<size_t>(cairo_image_surface_get_stride(surface_)) * y);
}

const uint32_t* Image::Row(int y) const {
    return const_cast<Image*>(this)->Row(y);
}

void Image::Flush() {
    if (surface_) cairo_surface_flush(surface_);
}

void Image::MarkDirty() {
    if (surface_) cairo_surface_mark_dirty(surface_);
}

} // namespace win16::gdi
