// Makes one size of the program icon for the desktop's icon theme.
//
//   ScaleIcon <size> <out.png> <picture.xpm>...
//
// The icon is 16-colour pixel art, and smooth scaling would blur it into a
// smear of in-between colours. So every pixel becomes a square block of
// pixels: the picture is enlarged by the largest whole factor that fits the
// size, from whichever of the given pictures fills the most of it (the larger
// picture when two fill the same), and centred on a transparent square. A
// size that is no whole multiple (22, 24) keeps a thin transparent margin
// rather than uneven pixels.

#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

struct Choice {
    QImage picture;
    int factor = 0;
};

int wholeFactor(const QImage& picture, int size)
{
    const int side = qMax(picture.width(), picture.height());
    return side == 0 ? 0 : size / side;
}

int fail(const char* what, const char* name)
{
    std::fprintf(stderr, "ScaleIcon: %s: %s\n", what, name);
    return EXIT_FAILURE;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: ScaleIcon <size> <out.png> <picture.xpm>...\n");
        return EXIT_FAILURE;
    }
    const int size = std::atoi(argv[1]);
    if (size <= 0)
        return fail("not a size", argv[1]);

    Choice best;
    for (int i = 3; i < argc; ++i) {
        QImage picture(QString::fromLocal8Bit(argv[i]));
        if (picture.isNull())
            return fail("cannot read", argv[i]);
        const int factor = wholeFactor(picture, size);
        const int filled = factor * picture.width();
        const int bestFilled = best.factor * best.picture.width();
        if (factor > 0 && (filled > bestFilled || (filled == bestFilled && factor < best.factor)))
            best = {picture, factor};
    }
    if (best.factor == 0)
        return fail("every picture is larger than", argv[1]);

    const QImage blocks = best.picture.convertToFormat(QImage::Format_ARGB32)
                              .scaled(best.picture.width() * best.factor, best.picture.height() * best.factor,
                                      Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage((size - blocks.width()) / 2, (size - blocks.height()) / 2, blocks);
    }
    if (!icon.save(QString::fromLocal8Bit(argv[2]), "PNG"))
        return fail("cannot write", argv[2]);
    return EXIT_SUCCESS;
}
