#pragma once
// Publishers and observer components of the sequencer image and the timer table.
// A publisher keeps raw observer pointers in attach order (duplicates allowed, never owned)
// and calls them synchronously on the GUI thread. The pages place a TKStructOberver on their
// form and connect its OnSChanged signal; a notification passes a pointer to the publisher's
// own image, valid only for the duration of the call.
#include <QObject>
#include <string>
#include <vector>

class ISObserver {
public:
    virtual void Respond(int type, void *st) = 0;

protected:
    ~ISObserver() = default;
};

class SPublisher {
public:
    virtual ~SPublisher() = default;
    // Appends the observer (no duplicate test).
    virtual void Attach(ISObserver *observer);
    // Removes every entry equal to the observer.
    virtual void Detach(ISObserver *observer);
    // Calls Respond on every observer in list order.
    virtual void Notify(int type, void *st);

private:
    std::vector<ISObserver *> observers_;
};

// Observer of single sequencer properties; no publisher of the program feeds it yet.
class ISEObserver {
public:
    virtual void Respond(int parent_index, int index, std::string propertyId, int value) = 0;

protected:
    ~ISEObserver() = default;
};

// Non-visual component a page puts on its form to follow a configuration block.
class TKStructOberver : public QObject, public ISObserver {
    Q_OBJECT
public:
    explicit TKStructOberver(QObject *owner = nullptr);
    void Respond(int type, void *st) override;

signals:
    // Emitted for every notification; unconnected, notifications are ignored.
    void OnSChanged(int type, void *st);
};

class TKSequencerObserver : public QObject, public ISEObserver {
    Q_OBJECT
public:
    explicit TKSequencerObserver(QObject *owner = nullptr);
    void Respond(int parent_index, int index, std::string propertyId, int value) override;

signals:
    void OnSEChanged(int parent_index, int index, const std::string &propertyId, int value);
};
