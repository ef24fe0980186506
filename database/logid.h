#pragma once
// The log id codes in use by the analyzer's six logs, and the choice of a free code when
// the user adds a log. Created holding the single code 0.
#include <vector>

class UniqueLogID {
public:
    static UniqueLogID *Instance();
    static void Release();

    void Clear() { codes_.clear(); }
    // Adds the code unless present.
    void Add(int code);
    bool Contains(int code) const;
    // The first of 9, 17, 25, ... not in use (the id is not registered).
    int FirstFree() const;
    // The first of code + 8, code + 16, ... up to 255 not in use; FirstFree() past 255.
    int NextFree(int code) const;

private:
    UniqueLogID() : codes_{0} {}
    std::vector<int> codes_;
};
