#pragma once

class QWidget;

// Trims blanks and control characters at both ends of the text of every edit
// box the window owns: line edits (also those inside composite widgets such as
// button edits) and spin boxes whose own visibility flag is set. Widgets of
// other windows parented to it are left alone. Pending events run once
// afterwards.
void TrimFormEdits(QWidget *form);
