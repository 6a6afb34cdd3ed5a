#pragma once

#include <QList>
#include <functional>
#include <utility>

// Theme change notifier: a list of listeners and nothing else.
class MyTheme
{
public:
    using Listener = std::function<void()>;

    // Returns an id for removeListener.
    int addListener(Listener listener);
    void removeListener(int id);
    void notifyListeners();

private:
    QList<std::pair<int, Listener>> m_listeners;
    int m_nextId = 1;
};

// The process-wide theme notifier.
MyTheme &currentTheme();
