#pragma once

#include "effects/TransitionProc.h"

#include <QString>

#include <array>

// One entry of the effect table: the style's name and its procedure.
struct TEffect {
    const char *Name;
    TTransitionProc Proc;
};

// The 176 transition styles; entry s - 1 is style s. Style 0 (custom drawing
// by the player's owner) has no entry.
extern const std::array<TEffect, 176> EffectTable;

// The procedure of style 1..176, null otherwise.
TTransitionProc EffectProc(int style);
// "Custom" for style 0 (and anything outside the table), else the entry's name.
QString EffectName(int style);
// The style named `name` (letter case ignored): 0 for "Custom", else the first
// entry of that name; `current` when no entry has it. Entries 33 and 34 share
// their names with 18 and 25, so a name lookup never yields them.
int StyleOfName(const QString &name, int current);
