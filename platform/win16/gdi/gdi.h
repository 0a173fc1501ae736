#pragma once
// The gdi part of the Windows-like interface; code includes "win16/win16.h".
#include "win16/gdi/dib.h"
#include "win16/gdi/gdi_constants.h"
#include "win16/gdi/gdi_dc.h"
#include "win16/gdi/gdi_draw.h"
#include "win16/gdi/gdi_ext.h"
#include "win16/gdi/gdi_fonts.h"
#include "win16/gdi/gdi_objects.h"
#include "win16/gdi/gdi_records.h"
#include "win16/gdi/metafile.h"
#include "win16/gdi/wmf_functions.h"
#include "win16/types.h"
