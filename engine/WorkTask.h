#pragma once

using WorkFunc = void (*)(void*);

// One queued unit of work: the function is a task entry or an operation body, the argument
// its device. done, when set, runs after the function, or instead of it when the task is
// dropped, so that whoever queued it can release what the task held.
struct WorkTask
{
    WorkFunc func = nullptr;
    void* arg = nullptr;
    WorkFunc done = nullptr;
};
