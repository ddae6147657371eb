/*
 * Points descriptor 2 at an unnamed temporary file and puts the old one back on destruction.
 */
#include "StderrCapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

StderrCapture::StderrCapture()
{
    char name[] = "/tmp/stderr-capture-XXXXXX";
    m_file = mkstemp(name);
    if (m_file < 0)
        return;
    unlink(name);
    // Text buffered earlier still belongs to the old stderr, so it leaves before the switch.
    std::fflush(stderr);
    m_saved = dup(STDERR_FILENO);
    dup2(m_file, STDERR_FILENO);
}

StderrCapture::~StderrCapture()
{
    std::fflush(stderr);
    if (m_saved >= 0)
    {
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
    }
    if (m_file >= 0)
        close(m_file);
}

std::string StderrCapture::text() const
{
    std::fflush(stderr);
    std::string out;
    if (m_file < 0)
        return out;
    char buf[4096];
    for (off_t at = 0;;)
    {
        // pread keeps its own position; stderr shares this file's offset, and moving it would
        // misplace later output.
        const ssize_t n = pread(m_file, buf, sizeof buf, at);
        if (n <= 0)
            break;
        out.append(buf, size_t(n));
        at += n;
    }
    return out;
}
