/*
 * Holds the typed options, each tied to one value in the settings store, and converts them to and
 * from text. AddOption registers an option and returns its position as its ID. LoadAll reads each
 * stored text and decodes it by the option's declared type; SaveAll encodes each current value
 * back and flushes the store. SetOption throws EAssertionFailed for a value whose type differs
 * from the declaration.
 */
#include "uibase/OptionsManager.h"

#include <QDateTime>
#include <QLocale>

#include "uibase/SettingsLocation.h"

namespace quiba::app {
namespace {

// Short date plus long time of the current locale; encoding and decoding use this same pattern.
QString DateTimeFormat()
{
    const QLocale locale;
    return locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + locale.timeFormat(QLocale::LongFormat);
}

// The value an unset option of this type reads as: 0, false, an invalid QDateTime, or an empty
// string for text and for any unknown type code.
QVariant EmptyValueOf(int varType)
{
    switch (varType) {
    case otInteger: return QVariant(0);
    case otBoolean: return QVariant(false);
    case otDateTime: return QVariant(QDateTime());
    default: return QVariant(QString());
    }
}

}  // namespace

TOptionsManager::TOptionsManager(std::unique_ptr<QSettings> settings) : settings_(std::move(settings)) {}

int TOptionsManager::AddOption(const QString& keyPath, const QString& valueName, const QVariant& defaultValue,
                               int varType)
{
    TOption option;
    // The ID is the index the option will occupy, so IDs run 0, 1, 2 ... in call order and
    // Option(id) can index options_ directly.
    option.ID = Count();
    option.KeyPath = keyPath;
    option.ValueName = valueName;
    option.DefaultValue = defaultValue;
    option.VarType = varType;
    options_.push_back(option);
    return option.ID;
}

QVariant TOptionsManager::GetOption(int id) const
{
    const TOption& option = Option(id);
    // Before loading, or after a failed decode at start-up, Value is invalid, and the type's empty
    // value is returned instead.
    return option.Value.isValid() ? option.Value : EmptyValueOf(option.VarType);
}

int TOptionsManager::TypeCodeOf(const QVariant& value)
{
    // All four integer widths count as otInteger. Any other metatype, such as double, returns -1
    // and so never matches a declared type.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return otInteger;
    case QMetaType::QDateTime: return otDateTime;
    case QMetaType::Bool: return otBoolean;
    case QMetaType::QString: return otText;
    default: return -1;
    }
}

void TOptionsManager::SetOption(int id, const QVariant& value, bool saveNow)
{
    TOption& option = options_.at(static_cast<size_t>(id));
    const int typeCode = TypeCodeOf(value);
    // Example: setting QVariant(5) on a boolean option compares code 3 with 11 and throws before
    // Value changes.
    if (typeCode != option.VarType) {
        const QString message =
            QStringLiteral("Assigning VarType(%1) to an option of VarType(%2).\r\nOption Properties:\r\n"
                           "  RegKey: %3,\r\n  ID: %4\r\n  DefaultValue: %5\r\n  Assigning: %6\r\n")
                .arg(typeCode)
                .arg(option.VarType)
                .arg(option.ValueName)
                .arg(option.ID)
                .arg(option.DefaultValue.toString(), value.toString());
        throw EAssertionFailed(message.toStdString());
    }
    option.Value = value;
    // With saveNow the value is written to the settings object at once, but flushing to storage is
    // left to SaveAll.
    if (saveNow)
        SaveOption(option);
}

void TOptionsManager::LoadAll()
{
    for (TOption& option : options_)
        LoadOption(option);
}

void TOptionsManager::SaveAll()
{
    for (const TOption& option : options_)
        SaveOption(option);
    // Flushes all the values written above to the file or registry in one step.
    settings_->sync();
}

QString TOptionsManager::ValuePath(const TOption& option) const
{
    const QString group = SettingsGroupForKey(option.KeyPath);
    // An empty group means the option sits at the top level, as for the key kRegistryRoot itself.
    return group.isEmpty() ? option.ValueName : group + QLatin1Char('/') + option.ValueName;
}

QString TOptionsManager::EncodeValue(const QVariant& value, int varType)
{
    switch (varType) {
    // Integers are written in plain decimal and booleans as "1" or "0", whatever the locale.
    case otInteger: return QString::number(value.toLongLong());
    case otBoolean: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case otDateTime: return QLocale().toString(value.toDateTime(), DateTimeFormat());
    default: return value.toString();
    }
}

bool TOptionsManager::DecodeValue(const QString& text, int varType, QVariant& value)
{
    switch (varType) {
    case otInteger: {
        bool ok = false;
        // Surrounding whitespace is trimmed; text that is not an integer returns false.
        const int number = text.trimmed().toInt(&ok);
        if (!ok)
            return false;
        value = number;
        return true;
    }
    case otBoolean:
        // Any text other than exactly "1" reads as false, so a boolean decode never fails.
        value = (text == QStringLiteral("1"));
        return true;
    case otDateTime: {
        const QDateTime when = QLocale().toDateTime(text, DateTimeFormat());
        if (!when.isValid())
            return false;
        value = when;
        return true;
    }
    default:
        value = text;
        return true;
    }
}

// A missing value gives the default; a value that does not parse leaves the option
// as it was (at start-up: empty).
void TOptionsManager::LoadOption(TOption& option)
{
    const QString path = ValuePath(option);
    if (!settings_->contains(path)) {
        option.Value = option.DefaultValue;
        return;
    }
    QVariant decoded;
    // Stored values are read as text, matching the text that EncodeValue writes.
    if (DecodeValue(settings_->value(path).toString(), option.VarType, decoded))
        option.Value = decoded;
}

void TOptionsManager::SaveOption(const TOption& option)
{
    // Goes through GetOption, so an option with no value is saved as its type's empty value, not
    // as its default.
    settings_->setValue(ValuePath(option), EncodeValue(GetOption(option.ID), option.VarType));
}

}  // namespace quiba::app
