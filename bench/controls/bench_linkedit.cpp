// Rendering a large markup text: a 100 KB message with thousands of tags, huge
// sizes and links beyond the 65 535th character should render well under a second.
#include "controls/uLinkEdit.h"

#include <QApplication>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

// Appends eight snippets in turn until the length reaches the target. The length counts UTF-16
// units, so the text ends slightly over it. The mix includes an oversized size, an unknown tag and
// numbered links, where %1 is the counter after its increment.
QString bigMarkup(int bytes)
{
    QString m;
    int i = 0;
    while (m.size() < bytes) {
        switch (i++ % 8) {
        case 0: m += "<b>Titre en gras</b><br center>"; break;
        case 1: m += "Texte ordinaire avec <i>italique</i> et <u>souligné</u>. "; break;
        case 2: m += "<color navy>bleu marine</color> <color RED>rouge</color> "; break;
        case 3: m += "<size 14>grand</size> <size 99999>énorme</size> "; break;
        case 4: m += QStringLiteral("<url www.exemple.fr/page%1>lien %1</url> ").arg(i); break;
        case 5: m += "<mail moi@exemple.fr>écrire</mail> <Link retour> ALT+BackSpace</Link><br>"; break;
        case 6: m += "<font Courier>code</font> <s>barré</s> <unknown tag> "; break;
        default: m += "<br right>"; break;
        }
    }
    return m;
}

void BM_RenderMarkup(benchmark::State& state)
{
    // Built outside the timed loop, so only SetRichText is measured.
    const QString markup = bigMarkup(int(state.range(0)));
    TLinkEdit edit;
    for (auto _ : state) {
        edit.SetRichText(markup);
        benchmark::DoNotOptimize(edit.document()->characterCount());
    }
    // Two bytes per UTF-16 unit.
    state.SetBytesProcessed(int64_t(state.iterations()) * markup.size() * 2);
}
BENCHMARK(BM_RenderMarkup)->Arg(10 * 1024)->Arg(100 * 1024)->Unit(benchmark::kMillisecond);

void BM_RenderAndLayout(benchmark::State& state)
{
    const QString markup = bigMarkup(100 * 1024);
    TLinkEdit edit;
    // A fixed width gives the layout a real page width to wrap against.
    edit.resize(800, 600);
    for (auto _ : state) {
        edit.SetRichText(markup);
        benchmark::DoNotOptimize(edit.document()->size());  // forces the layout
    }
}
BENCHMARK(BM_RenderAndLayout)->Unit(benchmark::kMillisecond);

void BM_LinkHitFarAway(benchmark::State& state)
{
    TLinkEdit edit;
    edit.SetRichText(bigMarkup(100 * 1024));
    // characterCount includes the final paragraph separator, so count - 2 is the last visible
    // character, far beyond position 65 535.
    const int last = edit.document()->characterCount() - 2;
    QString target;
    for (auto _ : state)
        benchmark::DoNotOptimize(edit.LinkAt(last, target));
}
BENCHMARK(BM_LinkHitFarAway);

} // namespace

int main(int argc, char** argv)
{
    // Without a display the offscreen platform is used, unless the caller already chose one.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
