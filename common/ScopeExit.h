#pragma once

#include <utility>

// Runs an action when the scope ends, whichever way it ends: a return, an
// exception. The commands use it to give back the controls they disabled
// and to detach the handlers they set for their run.
template <class Action>
class ScopeExit {
public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    ~ScopeExit() { action_(); }
    ScopeExit(const ScopeExit &) = delete;
    ScopeExit &operator=(const ScopeExit &) = delete;

private:
    Action action_;
};
