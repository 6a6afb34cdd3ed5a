#include "MyTheme.h"

int MyTheme::addListener(Listener listener)
{
    const int id = m_nextId++;
    m_listeners.append({ id, std::move(listener) });
    return id;
}

void MyTheme::removeListener(int id)
{
    m_listeners.removeIf([id](const auto &entry) { return entry.first == id; });
}

void MyTheme::notifyListeners()
{
    const auto listeners = m_listeners; // a listener may add or remove listeners
    for (const auto &entry : listeners)
        entry.second();
}

MyTheme &currentTheme()
{
    static MyTheme *theme = new MyTheme; // lives for the process
    return *theme;
}
