#pragma once

class QPlainTextEdit;

// Keeps the memo's newest line in view: every change of its text scrolls it
// to its end once the change is laid out, however many lines came and however
// they wrap; a memo showing its end goes on showing it when its size changes.
// The follower is a child of the memo.
void FollowNewestLines(QPlainTextEdit* memo);
