// Settings engine: loading and parsing a large INI file, and key lookups with
// and without per-section key indexes.
#include "common/FastIniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Sections of keysPerSection "keyN = value N ; comment" lines until the text
// reaches about targetBytes.
QByteArray makeIniText(int keysPerSection, qsizetype targetBytes)
{
    QByteArray text;
    text.reserve(targetBytes + 4096);
    // Stops only once the text reaches targetBytes, so it overshoots by up to one section; a key
    // line such as "key0 = value 0 ; comment\r\n" is 26 bytes.
    for (int section = 0; text.size() < targetBytes; ++section) {
        text += "; section " + QByteArray::number(section) + "\r\n";
        text += "[Section" + QByteArray::number(section) + "]\r\n";
        for (int key = 0; key < keysPerSection; ++key)
            text += "key" + QByteArray::number(key) + " = value " + QByteArray::number(key)
                    + " ; comment\r\n";
        text += "\r\n";
    }
    return text;
}

class IniFixture {
public:
    IniFixture(int keysPerSection, qsizetype bytes)
    {
        // dir_ is built before this body runs and lives as long as the fixture, so the file is
        // removed with it.
        path_ = dir_.filePath("bench.ini");
        QFile file(path_);
        if (file.open(QIODevice::WriteOnly))
            file.write(makeIniText(keysPerSection, bytes));
    }
    const QString &path() const { return path_; }

private:
    QTemporaryDir dir_;
    QString path_;
};

constexpr qsizetype FiveMegabytes = 5 * 1024 * 1024;

void BM_LoadFiveMegabytes(benchmark::State &state)
{
    const IniFixture fixture(100, FiveMegabytes);
    for (auto _ : state) {
        TFastIniFile ini(fixture.path());
        // A single lookup, whereas ReadSections below walks every section.
        benchmark::DoNotOptimize(ini.ReadString("Section0", "key0", QString()));
    }
    state.SetBytesProcessed(state.iterations() * FiveMegabytes);
}
BENCHMARK(BM_LoadFiveMegabytes)->Unit(benchmark::kMillisecond);

void BM_LoadAndParseEveryLine(benchmark::State &state)
{
    const IniFixture fixture(100, FiveMegabytes);
    for (auto _ : state) {
        TFastIniFile ini(fixture.path());
        benchmark::DoNotOptimize(ini.ReadSections().size());
    }
    state.SetBytesProcessed(state.iterations() * FiveMegabytes);
}
BENCHMARK(BM_LoadAndParseEveryLine)->Unit(benchmark::kMillisecond);

// Arg: keys per section; 200 stays in linear lookups, 400 switches key indexes on.
void BM_ReadString(benchmark::State &state)
{
    const int keys = static_cast<int>(state.range(0));
    const IniFixture fixture(keys, 1024 * 1024);
    TFastIniFile ini(fixture.path());
    // One read before KeyIndexMode, so the label shows the mode that the timed lookups use.
    ini.ReadString("Section0", "key0", QString());
    state.SetLabel(ini.KeyIndexMode() ? "indexed" : "linear");
    QStringList sections;
    QStringList names;
    for (int i = 0; i < 64; ++i) {
        // Section and key names differ in case from the file's "Section" and "key".
        sections.append("section" + QString::number(i % 8));
        // Steps of 37 spread the keys, e.g. with 200 keys i = 6 gives 222 % 200 = KEY22.
        names.append("KEY" + QString::number((i * 37) % keys));
    }
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ini.ReadString(sections[i], names[i], QString()));
        // Cycles through the 64 prepared pairs.
        i = (i + 1) % names.size();
    }
}
BENCHMARK(BM_ReadString)->Arg(200)->Arg(400);

} // namespace

BENCHMARK_MAIN();
