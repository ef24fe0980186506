#pragma once
// The observer side of a point: a point calls Respond with every new value text (read from
// or written to the analyzer, or loaded from a file). Observers are never owned by points.
class IDBPointObserver {
public:
    virtual void Respond(const char *valueText) = 0;

protected:
    ~IDBPointObserver() = default;
};
