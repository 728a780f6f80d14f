#pragma once

// Hands a call to the GUI thread as a posted event: the caller goes on at
// once and never waits for the GUI thread.

#include <functional>

// Makes the GUI thread's receiver of posted calls; call it on the GUI thread
// (encoders and adapters do so when they are made) before any post.
void PrepareGuiPosts();

// Returns false when there is no application object to run the call.
bool PostToGuiThread(std::function<void()> call);
