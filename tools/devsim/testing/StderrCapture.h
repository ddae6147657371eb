// Sends what the process writes to stderr into a file while it lives, so that a test can read
// what a library said there.
#pragma once

#include <string>

class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Everything written so far.
    std::string text() const;

private:
    int m_saved = -1;
    int m_file = -1;
};
