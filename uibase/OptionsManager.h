#pragma once
// TOptionsManager: the program's typed options, each bound to one value of the
// settings store, loaded once at start and saved once at exit.

#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>
#include <stdexcept>
#include <vector>

namespace quiba::app {

// Declared type codes of options.
enum TOptionType : int { otInteger = 3, otDateTime = 7, otBoolean = 11, otText = 256 };

struct TOption {
    int ID = 0;
    QString KeyPath;
    QVariant DefaultValue;
    int VarType = otText;
    QString ValueName;
    QVariant Value;  // invalid (empty) until loaded
};

// Raised when an option is given a value of another type; the option keeps its value.
class EAssertionFailed : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class TOptionsManager {
public:
    explicit TOptionsManager(std::unique_ptr<QSettings> settings);

    int AddOption(const QString& keyPath, const QString& valueName, const QVariant& defaultValue, int varType);
    // The current value; an unloaded option reads as the empty value of its type.
    QVariant GetOption(int id) const;
    void SetOption(int id, const QVariant& value, bool saveNow = false);
    void LoadAll();
    void SaveAll();

    const TOption& Option(int id) const { return options_.at(static_cast<size_t>(id)); }
    int Count() const { return static_cast<int>(options_.size()); }
    QSettings& Settings() { return *settings_; }

    // Type code of a value as the option table declares types (-1 for others).
    static int TypeCodeOf(const QVariant& value);
    // The stored text of a value, and the value a stored text means, for a type code.
    static QString EncodeValue(const QVariant& value, int varType);
    static bool DecodeValue(const QString& text, int varType, QVariant& value);

private:
    void LoadOption(TOption& option);
    void SaveOption(const TOption& option);
    QString ValuePath(const TOption& option) const;

    std::unique_ptr<QSettings> settings_;
    std::vector<TOption> options_;
};

}  // namespace quiba::app
