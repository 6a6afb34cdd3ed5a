#pragma once

#include <QMetaProperty>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

// The change signals of an object's own properties, heard from the moment it
// is made: a step that should change some properties can be checked to have
// signalled those, each once, and nothing else.
class PropertySignals
{
public:
    explicit PropertySignals(const QObject *object)
    {
        const QMetaObject *meta = object->metaObject();
        for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.hasNotifySignal())
                m_spies.emplace_back(QString::fromLatin1(property.name()),
                                     std::make_unique<QSignalSpy>(object, property.notifySignal()));
        }
    }

    // The names of the properties signalled since the last clear(), sorted,
    // a name as often as its signal went out. A signal shared by several
    // properties names each of them.
    QStringList signalled() const
    {
        QStringList names;
        for (const auto &[name, spy] : m_spies)
            for (qsizetype i = 0; i < spy->size(); ++i)
                names << name;
        names.sort();
        return names;
    }

    // The names signalled since the last clear(), then cleared.
    QStringList take()
    {
        const QStringList names = signalled();
        for (const auto &entry : m_spies)
            entry.second->clear();
        return names;
    }

private:
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> m_spies;
};
