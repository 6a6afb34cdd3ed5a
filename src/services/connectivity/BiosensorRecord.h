#pragma once

#include <QString>

// One element of the Biosensor property, "(snsn)". Only the fourth field has
// a meaning to the shell (the watch check compares it with 90).
struct BiosensorRecord
{
    QString field1;
    qint16 field2 = 0;
    QString field3;
    qint16 field4 = 0;

    friend bool operator==(const BiosensorRecord &, const BiosensorRecord &) = default;
};
