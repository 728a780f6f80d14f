// The whole program as a user runs it, for the benchmarks that time it as a
// process: it starts through the program's own entry (single-instance guard,
// engine installation and loading, main window, start-up timer), then, once
// the window has restored its state, fills the lists, sets the job's
// options, clicks "转换", waits for the end report and closes the window,
// which saves the settings and ends the program. Every dialog is answered
// (the save dialog with --output). Exit code 0 only when the video was made.
//
//   program_driver --program-folder DIR --engine-folder DIR --output FILE
//                  [--size WxH] [--delay MS] [--effects COUNT,HELD]
//                  [--keep-clips] [--seed N] [--sound FILE] PICTURE...

#include "SlideshowBenchSupport.h"
#include "app/MainWindow.h"
#include "app/ProgramEntry.h"
#include "common/Random.h"
#include "platform/Folders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

struct DriverJob {
    QString output;
    QStringList pictures;
    QString sound;
    int width = 1280, height = 720, delayMs = 2000;
    bool effects = false;
    int clipFrames = 10, heldFrames = 5;
    bool keepClips = false;
    bool seeded = false;
    int seed = 0;
};

bool parse(int argc, char **argv, DriverJob &job)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        auto value = [&]() -> QString { return i + 1 < argc ? QString::fromLocal8Bit(argv[++i]) : QString(); };
        if (!std::strcmp(arg, "--program-folder"))
            SetProgramFolderOverride(WithTrailingSlash(value()));
        else if (!std::strcmp(arg, "--engine-folder"))
            SetEngineFolderOverride(WithTrailingSlash(value()));
        else if (!std::strcmp(arg, "--output"))
            job.output = value();
        else if (!std::strcmp(arg, "--sound"))
            job.sound = value();
        else if (!std::strcmp(arg, "--size")) {
            const QStringList parts = value().split('x');
            if (parts.size() != 2)
                return false;
            job.width = parts[0].toInt();
            job.height = parts[1].toInt();
        } else if (!std::strcmp(arg, "--delay"))
            job.delayMs = value().toInt();
        else if (!std::strcmp(arg, "--effects")) {
            const QStringList parts = value().split(',');
            if (parts.size() != 2)
                return false;
            job.effects = true;
            job.clipFrames = parts[0].toInt();
            job.heldFrames = parts[1].toInt();
        } else if (!std::strcmp(arg, "--keep-clips"))
            job.keepClips = true;
        else if (!std::strcmp(arg, "--seed")) {
            job.seeded = true;
            job.seed = value().toInt();
        } else if (arg[0] == '-' && arg[1] == '-')
            return false;
        else
            job.pictures << QString::fromLocal8Bit(arg);
    }
    return !job.output.isEmpty() && !job.pictures.isEmpty();
}

void setUpJob(TForm1 &form, const DriverJob &job)
{
    form.BitmapListBox->clear();
    form.BitmapListBox->addItems(job.pictures);
    form.lb_sound->clear();
    if (!job.sound.isEmpty())
        form.lb_sound->addItem(job.sound);
    form.ck_size->setChecked(false);
    form.cb_size->setCurrentText(QStringLiteral("指定大小"));
    form.e_w->setValue(job.width);
    form.e_h->setValue(job.height);
    form.e_delay->setValue(job.delayMs);
    form.ck_image->setChecked(job.effects);
    form.e_count->setValue(job.clipFrames);
    form.e_count0->setValue(job.heldFrames);
    if (job.seeded)
        form.SeedClipGenerator = [seed = job.seed] { SetRandSeed(seed); };
}

// Steps the job from the event loop: wait for the start-up to finish, start
// the conversion, wait for it to end, close the window.
void runJobWhenStarted(TForm1 &form, const DriverJob &job, bool &made)
{
    auto *step = new QTimer(&form);
    step->setInterval(1);
    QObject::connect(step, &QTimer::timeout, &form, [&form, &job, &made, step, started = false]() mutable {
        if (!started) {
            if (!form.FormStateRestored())
                return;
            started = true;
            setUpJob(form, job);
            form.b_doClick();
            return;
        }
        if (form.EncodingScope || (form.FFEncoder && !form.FFEncoder->Finished()))
            return;
        step->stop();
        made = form.Panel1->text() == QStringLiteral("生成完毕,保存到") + job.output;
        form.close();
    });
    step->start();
}

} // namespace

int main(int argc, char **argv)
{
    DriverJob job;
    if (!parse(argc, argv, job)) {
        std::fputs("usage: program_driver --program-folder DIR --engine-folder DIR --output FILE "
                   "[--size WxH] [--delay MS] [--effects COUNT,HELD] [--keep-clips] [--seed N] "
                   "[--sound FILE] PICTURE...\n",
                   stderr);
        return 2;
    }
    AnsweringDialogs &answers = InstallAnsweringDialogs();
    answers.output = job.output;
    answers.clearClips = !job.keepClips;
    bool made = false;
    RunProgram(argc, argv, [&](TForm1 &form) { runJobWhenStarted(form, job, made); });
    return made ? 0 : 1;
}
