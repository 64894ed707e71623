// The program's clip (resource 130) in its three art steps, as the main window and the About
// box open it in their animation controls.
#pragma once

#include "controls/exanimate.h"
#include "res/resource.h"

inline constexpr CScaledClip kSearchClip = {IDR_SEARCH_CLIP,
                                            IDR_SEARCH_CLIP_150,
                                            IDR_SEARCH_CLIP_200,
                                            {SEARCH_CLIP_WIDTH, SEARCH_CLIP_HEIGHT}};
