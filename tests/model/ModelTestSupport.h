// Helpers shared by the inspection-model tests: the units the model needs, and a capture of the
// lines that the model writes to the global logger.
#pragma once

#include <string>
#include <vector>

// Receives every log line written while it lives; lines written before it was created are dropped.
class TLogCapture {
public:
    TLogCapture();
    ~TLogCapture();
    TLogCapture(const TLogCapture&) = delete;
    TLogCapture& operator=(const TLogCapture&) = delete;

    // Every line so far, oldest first (delivers what is still queued).
    const std::vector<std::string>& Lines();
    int Count(const std::string& ALine);
    bool Contains(const std::string& ALine) { return Count(ALine) > 0; }
    // Lines that start with APrefix, in order.
    std::vector<std::string> StartingWith(const std::string& APrefix);
    // Index of the first line equal to ALine at or after AFrom, or -1.
    int IndexOf(const std::string& ALine, int AFrom = 0);
    void Clear();

private:
    std::vector<std::string> FLines;
};
