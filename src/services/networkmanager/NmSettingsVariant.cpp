/*
 * Converts the settings dictionary to GLib's GVariant and back, with one recursive function for
 * each direction. toGVariant() picks the D-Bus type from the QVariant's type, and fromGVariant()
 * goes the other way. On the way out values are floating and the container that takes them sinks
 * them, so they are not unreferenced here; on the way in a fetched child is a new reference that
 * must be released. The exact D-Bus signature is not kept: an object path, for instance, comes
 * back as a QString and would be written as "s".
 */
#include "NmSettingsVariant.h"

#include <QtGlobal>
#include <QStringList>
#include <QVariantMap>

#include <glib.h>

namespace {

// GLib copies the text up to the first NUL, so the temporary UTF-8 buffer has to live only for the
// call.
GVariant *stringVariant(const QString &text)
{
    return g_variant_new_string(text.toUtf8().constData());
}

GVariant *toGVariant(const QVariant &value);

GVariant *stringListVariant(const QStringList &items)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_STRING_ARRAY);
    // Adding sinks the floating child, so the builder owns it.
    for (const QString &item : items)
        g_variant_builder_add_value(&builder, stringVariant(item));
    return g_variant_builder_end(&builder);
}

GVariant *mapVariant(const QVariantMap &map)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // An entry with no D-Bus form is skipped without the warning that nmSettingsToVariant()
        // gives for top-level entries.
        if (GVariant *item = toGVariant(it.value()))
            g_variant_builder_add(&builder, "{sv}", it.key().toUtf8().constData(), item);
    }
    return g_variant_builder_end(&builder);
}

GVariant *listVariant(const QVariantList &list)
{
    GVariantBuilder builder;
    // "av" lets the elements differ in type and fits an empty list too, where no element type
    // could be inferred. Each child is boxed in a variant of its own.
    g_variant_builder_init(&builder, G_VARIANT_TYPE("av"));
    for (const QVariant &item : list) {
        if (GVariant *child = toGVariant(item))
            g_variant_builder_add(&builder, "v", child);
    }
    return g_variant_builder_end(&builder);
}

// Floating, or nullptr for a type D-Bus has no form for.
GVariant *toGVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return stringVariant(value.toString());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // Copies the bytes; the last argument is the size of one element.
        return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.constData(), gsize(bytes.size()), 1);
    }
    case QMetaType::Bool:
        return g_variant_new_boolean(value.toBool());
    case QMetaType::UChar:
        return g_variant_new_byte(value.value<uchar>());
    case QMetaType::Short:
        return g_variant_new_int16(value.value<short>());
    case QMetaType::UShort:
        return g_variant_new_uint16(value.value<ushort>());
    case QMetaType::Int:
        return g_variant_new_int32(value.toInt());
    case QMetaType::UInt:
        return g_variant_new_uint32(value.toUInt());
    // long has 32 or 64 bits depending on the platform, so it shares the 64-bit form.
    case QMetaType::Long:
    case QMetaType::LongLong:
        return g_variant_new_int64(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return g_variant_new_uint64(value.toULongLong());
    case QMetaType::Double:
        return g_variant_new_double(value.toDouble());
    case QMetaType::QStringList:
        return stringListVariant(value.toStringList());
    case QMetaType::QVariantMap:
        return mapVariant(value.toMap());
    case QMetaType::QVariantList:
        return listVariant(value.toList());
    default:
        return nullptr;
    }
}

QVariant fromGVariant(GVariant *value);

// The elements of an array, tuple or dictionary entry, each converted.
QVariantList childrenFromGVariant(GVariant *value)
{
    QVariantList items;
    const gsize count = g_variant_n_children(value);
    for (gsize i = 0; i < count; ++i) {
        // This is a new reference, and fromGVariant() copies what it needs, so the child can be
        // released straight away.
        GVariant *child = g_variant_get_child_value(value, i);
        items << fromGVariant(child);
        g_variant_unref(child);
    }
    return items;
}

// Picks the Qt container by element type. Without these tests childrenFromGVariant() would give a
// generic list: an "as" becomes a QStringList here, which toGVariant() writes back as "as" and not
// as "av".
QVariant arrayFromGVariant(GVariant *value)
{
    const GVariantType *type = g_variant_get_type(value);
    if (g_variant_type_equal(type, G_VARIANT_TYPE_BYTESTRING)) {
        gsize size = 0;
        // The pointer belongs to `value` and may be null when the array is empty; QByteArray
        // copies the bytes and accepts null with size 0.
        const auto *bytes = static_cast<const char *>(g_variant_get_fixed_array(value, &size, 1));
        return QByteArray(bytes, qsizetype(size));
    }
    const GVariantType *element = g_variant_type_element(type);
    if (g_variant_type_equal(element, G_VARIANT_TYPE_STRING)
        || g_variant_type_equal(element, G_VARIANT_TYPE_OBJECT_PATH)
        || g_variant_type_equal(element, G_VARIANT_TYPE_SIGNATURE)) {
        QStringList items;
        const gsize count = g_variant_n_children(value);
        for (gsize i = 0; i < count; ++i) {
            GVariant *child = g_variant_get_child_value(value, i);
            items << QString::fromUtf8(g_variant_get_string(child, nullptr));
            g_variant_unref(child);
        }
        return items;
    }
    if (g_variant_type_is_dict_entry(element)) {
        QVariantMap map;
        const gsize count = g_variant_n_children(value);
        for (gsize i = 0; i < count; ++i) {
            GVariant *entry = g_variant_get_child_value(value, i);
            GVariant *key = g_variant_get_child_value(entry, 0);
            GVariant *item = g_variant_get_child_value(entry, 1);
            // QVariantMap needs text keys, so the key 7 of an "a{us}" becomes "7". Entries end up
            // sorted by key, and a repeated key keeps its last value.
            map.insert(g_variant_is_of_type(key, G_VARIANT_TYPE_STRING)
                           ? QString::fromUtf8(g_variant_get_string(key, nullptr))
                           : nmValueText(fromGVariant(key)),
                       fromGVariant(item));
            g_variant_unref(item);
            g_variant_unref(key);
            g_variant_unref(entry);
        }
        return map;
    }
    return childrenFromGVariant(value);
}

QVariant fromGVariant(GVariant *value)
{
    switch (g_variant_classify(value)) {
    case G_VARIANT_CLASS_BOOLEAN:
        return bool(g_variant_get_boolean(value));
    case G_VARIANT_CLASS_BYTE:
        // fromValue keeps the exact type; a plain uchar or short would be promoted to int and
        // written back as "i".
        return QVariant::fromValue<uchar>(g_variant_get_byte(value));
    case G_VARIANT_CLASS_INT16:
        return QVariant::fromValue<short>(g_variant_get_int16(value));
    case G_VARIANT_CLASS_UINT16:
        return QVariant::fromValue<ushort>(g_variant_get_uint16(value));
    case G_VARIANT_CLASS_INT32:
        return int(g_variant_get_int32(value));
    case G_VARIANT_CLASS_UINT32:
        return uint(g_variant_get_uint32(value));
    case G_VARIANT_CLASS_INT64:
        return qint64(g_variant_get_int64(value));
    case G_VARIANT_CLASS_UINT64:
        return quint64(g_variant_get_uint64(value));
    case G_VARIANT_CLASS_HANDLE:
        return int(g_variant_get_handle(value));
    case G_VARIANT_CLASS_DOUBLE:
        return g_variant_get_double(value);
    case G_VARIANT_CLASS_STRING:
    case G_VARIANT_CLASS_OBJECT_PATH:
    case G_VARIANT_CLASS_SIGNATURE:
        return QString::fromUtf8(g_variant_get_string(value, nullptr));
    case G_VARIANT_CLASS_VARIANT: {
        // The wrapper leaves no trace in the result; variants nested in variants are unwrapped by
        // the recursion.
        GVariant *inner = g_variant_get_variant(value);
        const QVariant result = fromGVariant(inner);
        g_variant_unref(inner);
        return result;
    }
    case G_VARIANT_CLASS_MAYBE: {
        GVariant *inner = g_variant_get_maybe(value);
        // An empty maybe becomes an invalid QVariant, for which toGVariant() has no form.
        if (!inner)
            return QVariant();
        const QVariant result = fromGVariant(inner);
        g_variant_unref(inner);
        return result;
    }
    case G_VARIANT_CLASS_ARRAY:
        return arrayFromGVariant(value);
    case G_VARIANT_CLASS_TUPLE:
    case G_VARIANT_CLASS_DICT_ENTRY: {
        return childrenFromGVariant(value);
    }
    }
    return QVariant();
}

} // namespace

GVariant *nmSettingsToVariant(const NmSettingsDict &settings)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sa{sv}}"));
    for (const NmSettingsSection &section : settings) {
        GVariantBuilder entries;
        g_variant_builder_init(&entries, G_VARIANT_TYPE_VARDICT);
        for (const NmSettingsEntry &entry : section.entries) {
            GVariant *value = toGVariant(entry.value);
            if (!value) {
                // The key only: the value may be a secret.
                qWarning("Wi-Fi settings: \"%s\" in \"%s\" has no D-Bus form (%s); left out",
                         qPrintable(entry.key), qPrintable(section.name), entry.value.typeName());
                continue;
            }
            g_variant_builder_add(&entries, "{sv}", entry.key.toUtf8().constData(), value);
        }
        // "@a{sv}" takes the finished value as it is. A section whose entries were all left out is
        // still written, as an empty dictionary.
        g_variant_builder_add(&builder, "{s@a{sv}}", section.name.toUtf8().constData(),
                              g_variant_builder_end(&entries));
    }
    return g_variant_builder_end(&builder);
}

NmSettingsDict nmSettingsFromVariant(GVariant *settings)
{
    NmSettingsDict result;
    if (!settings)
        return result;
    // Both accepted forms leave `dict` with a reference of its own, so the one unref at the end
    // fits either. g_variant_ref() does not sink, so a floating argument stays floating.
    GVariant *dict = nullptr;
    if (g_variant_is_of_type(settings, G_VARIANT_TYPE("(a{sa{sv}})")))
        dict = g_variant_get_child_value(settings, 0);
    else if (g_variant_is_of_type(settings, G_VARIANT_TYPE("a{sa{sv}}")))
        dict = g_variant_ref(settings);
    else
        return result;

    const gsize sectionCount = g_variant_n_children(dict);
    for (gsize i = 0; i < sectionCount; ++i) {
        const char *name = nullptr;
        GVariant *entries = nullptr;
        // "&s" borrows the name from the dictionary's data, so it is not freed, while `entries`
        // arrives as a new reference.
        g_variant_get_child(dict, i, "{&s@a{sv}}", &name, &entries);
        NmSettingsSection section{QString::fromUtf8(name), {}};
        const gsize entryCount = g_variant_n_children(entries);
        for (gsize j = 0; j < entryCount; ++j) {
            const char *key = nullptr;
            GVariant *value = nullptr;
            // "v" yields the value already unwrapped, as a new reference; the key is borrowed and
            // copied by fromUtf8().
            g_variant_get_child(entries, j, "{&sv}", &key, &value);
            section.entries.append({QString::fromUtf8(key), fromGVariant(value)});
            g_variant_unref(value);
        }
        g_variant_unref(entries);
        result.append(section);
    }
    g_variant_unref(dict);
    return result;
}
