// Random sequences of writes, deletes, erases and reads checked against a
// plain ordered model, with saves and reloads between batches, in both key
// lookup modes.
#include "common/FastIniFile.h"

#include "platform/Text.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The default returned for absent keys; it differs from every generated value, including the empty
// one.
const QString Missing = QStringLiteral("<missing>");

struct ModelSection {
    QString name;
    std::vector<std::pair<QString, QString>> keys;
};

// What the file should hold: sections and keys in file order, names compared
// without ASCII case, the first spelling kept.
class Model {
public:
    std::vector<ModelSection> sections;
    // Mirrors ini.Modified(). It is set when a write changes a value, when a delete removes a key,
    // and on every erase.
    bool dirty = false;

    ModelSection *find(const QString &name)
    {
        for (ModelSection &s : sections)
            if (SameTextAscii(s.name, name))
                return &s;
        return nullptr;
    }

    static std::pair<QString, QString> *findKey(ModelSection &s, const QString &key)
    {
        for (auto &entry : s.keys)
            if (SameTextAscii(entry.first, key))
                return &entry;
        return nullptr;
    }

    void write(const QString &section, const QString &key, const QString &value)
    {
        ModelSection *s = find(section);
        if (!s) {
            // A missing section or key is added even when nothing is marked dirty.
            sections.push_back({section, {}});
            s = &sections.back();
        }
        auto *entry = findKey(*s, key);
        if (!entry) {
            s->keys.emplace_back(key, QString());
            entry = &s->keys.back();
        }
        // For example, writing "" to a new key adds it with a placeholder that already equals "",
        // so dirty stays false; the test requires Modified() to stay false too.
        if (entry->second != value) {
            entry->second = value;
            dirty = true;
        }
    }

    void remove(const QString &section, const QString &key)
    {
        ModelSection *s = find(section);
        if (!s)
            return;
        // Only the first match is removed; write reuses a key whatever its case, so a section
        // never holds two keys differing only in ASCII case.
        for (auto it = s->keys.begin(); it != s->keys.end(); ++it)
            if (SameTextAscii(it->first, key)) {
                s->keys.erase(it);
                dirty = true;
                return;
            }
    }

    void erase(const QString &section)
    {
        for (auto it = sections.begin(); it != sections.end(); ++it)
            if (SameTextAscii(it->name, section)) {
                sections.erase(it);
                break;
            }
        dirty = true; // also when the section was missing
    }

    QString read(const QString &section, const QString &key)
    {
        ModelSection *s = find(section);
        if (!s)
            return Missing;
        auto *entry = findKey(*s, key);
        return entry ? entry->second : Missing;
    }
};

struct ModelCase {
    bool indexed;       // file big enough to switch key indexes on
    bool stripComments; // engine defaults (values then avoid ";" and quotes)
};

class FastIniFileModel : public ::testing::TestWithParam<ModelCase> {};

QString pick(std::mt19937 &rng, const QStringList &list)
{
    return list.at(static_cast<qsizetype>(rng() % static_cast<unsigned>(list.size())));
}

QString randomValue(std::mt19937 &rng, bool plain)
{
    // The plain parts have no ";" or quotes, because stripping comments and quotes on reload would
    // change such values.
    static const QStringList plainParts = {"a", "B", "1", "x y", QStringLiteral("宋体"), "=", "[", "]", "$10"};
    static const QStringList anyParts = {"a", ";", "\"", "'", " ; c", "=", "[", QStringLiteral("汉"), "b c"};
    // From 0 to 3 parts, so empty values are generated too.
    const int parts = static_cast<int>(rng() % 4);
    QString value;
    for (int i = 0; i < parts; ++i)
        value += pick(rng, plain ? plainParts : anyParts);
    // Leading and trailing blanks do not survive a reload (the parser trims them).
    return TrimBlanks(value);
}

void expectSame(TFastIniFile &ini, Model &model, const char *where)
{
    QStringList names;
    for (const ModelSection &s : model.sections)
        names.append(s.name);
    // The lists are compared in order and with exact spelling, so the file must keep the order and
    // the first spelling of each name.
    ASSERT_EQ(ini.ReadSections(), names) << where;
    for (const ModelSection &s : model.sections) {
        QStringList keys;
        for (const auto &entry : s.keys)
            keys.append(entry.first);
        ASSERT_EQ(ini.ReadSection(s.name), keys) << where << " [" << s.name.toStdString() << "]";
        for (const auto &entry : s.keys)
            ASSERT_EQ(ini.ReadString(s.name, entry.first, Missing), entry.second)
                << where << " [" << s.name.toStdString() << "] " << entry.first.toStdString();
    }
}

} // namespace

TEST_P(FastIniFileModel, RandomOperationsMatchThePlainModel)
{
    const ModelCase param = GetParam();
    const bool plainValues = param.stripComments;
    TempDir dir;
    const QString path = dir.file("model.ini");

    // Starting file: a few sections of filler keys; 260 per section makes the
    // load switch key indexes on.
    const int filler = param.indexed ? 260 : 5;
    Model model;
    {
        QByteArray text;
        for (int s = 0; s < 3; ++s) {
            const QString section = "S" + QString::number(s);
            text += "[" + section.toUtf8() + "]\r\n";
            model.sections.push_back({section, {}});
            for (int k = 0; k < filler; ++k) {
                const QString key = "f" + QString::number(k);
                const QString value = QString::number(s * 1000 + k);
                text += key.toUtf8() + " = " + value.toUtf8() + "\r\n";
                model.sections.back().keys.emplace_back(key, value);
            }
            text += "\r\n";
        }
        dir.write("model.ini", text);
    }
    // The model of what is on disk; after each save the in-memory model is reset to it.
    Model saved = model;

    TFastIniFile ini(path);
    ini.SetStripComments(param.stripComments);
    ini.SetStripQuotes(param.stripComments);

    const QStringList sections = {"S0", "s1", "S2", "Alpha", "ALPHA", "beta", QStringLiteral("段落"), "x y"};
    const QStringList keys = {"f0", "F3", "f4", "f259", "k1", "K1", "key2", QStringLiteral("名字"), "a b"};

    // Each mode gets its own fixed seed, so failures can be reproduced and the four cases follow
    // different sequences.
    std::mt19937 rng(20261212u + (param.indexed ? 1u : 0u) + (param.stripComments ? 2u : 0u));
    for (int batch = 0; batch < 40; ++batch) {
        for (int step = 0; step < 60; ++step) {
            const QString section = pick(rng, sections);
            const QString key = pick(rng, keys);
            const unsigned op = rng() % 100;
            if (op < 45) {
                const QString value = randomValue(rng, plainValues);
                ini.WriteString(section, key, value);
                model.write(section, key, value);
            } else if (op < 60) {
                ini.DeleteKey(section, key);
                model.remove(section, key);
            } else if (op < 63) {
                ini.EraseSection(section);
                model.erase(section);
            } else {
                ASSERT_EQ(ini.ReadString(section, key, Missing), model.read(section, key))
                    << "batch " << batch << " step " << step;
            }
            // Checked after every step, reads included, so a read must never mark the file
            // modified.
            ASSERT_EQ(ini.Modified(), model.dirty) << "batch " << batch << " step " << step;
        }
        expectSame(ini, model, "before save");

        // Save, then read the file again.
        ini.UpdateFile();
        // An unmodified model is not saved; for example, sections or keys added by empty writes
        // that never set dirty are absent after the reload.
        if (model.dirty)
            saved = model;
        model = saved;
        model.dirty = false;
        // After Clear, the object must show exactly the saved state, so its contents come from the
        // file again.
        ini.Clear();
        expectSame(ini, model, "after reload");
        // Index mode follows the loaded file: 260 filler keys per section keep it on, and 5 keep
        // it off, across every save.
        ASSERT_EQ(ini.KeyIndexMode(), param.indexed);
    }

    ini.UpdateFile();
    // A separate object with the same strip settings checks what the last UpdateFile left on disk.
    TFastIniFile fresh(path);
    fresh.SetStripComments(param.stripComments);
    fresh.SetStripQuotes(param.stripComments);
    expectSame(fresh, saved, "fresh object");
}

INSTANTIATE_TEST_SUITE_P(Modes, FastIniFileModel,
                         ::testing::Values(ModelCase{false, false}, ModelCase{true, false},
                                           ModelCase{false, true}, ModelCase{true, true}),
                         [](const auto &info) {
                             // Case names such as IndexedExact or LinearStripping combine the two
                             // flags.
                             return std::string(info.param.indexed ? "Indexed" : "Linear")
                                    + (info.param.stripComments ? "Stripping" : "Exact");
                         });
