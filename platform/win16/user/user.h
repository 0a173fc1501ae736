#pragma once
// The user part of the Windows-like interface; code includes "win16/win16.h".
#include "win16/types.h"
#include "win16/user/clipboard.h"
#include "win16/user/dialog.h"
#include "win16/user/draw_text.h"
#include "win16/user/focus.h"
#include "win16/user/lists.h"
#include "win16/user/menu.h"
#include "win16/user/messages.h"
#include "win16/user/metrics.h"
#include "win16/user/queue.h"
#include "win16/user/scroll.h"
#include "win16/user/window.h"
