/*
 * Keeps a picture as a QImage, shown scaled into a fixed 120 x 120 frame. It is read from stored
 * bytes or from a bitmap file chosen by the user, and written back as BMP bytes. Every change goes
 * through show, so the label and m_image always agree.
 */
#include "app/controls/picturefield.h"

#include "app/ui.h"

#include <QBuffer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TPictureField::TPictureField(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    imagem = new QLabel(this);
    imagem->setObjectName(QStringLiteral("imagem"));
    imagem->setFixedSize(120, 120);
    imagem->setFrameShape(QFrame::StyledPanel);
    imagem->setAlignment(Qt::AlignCenter);
    row->addWidget(imagem);
    auto* buttons = new QVBoxLayout;
    btload = new QPushButton(QStringLiteral("Carregar..."), this);
    btclear = new QPushButton(QStringLiteral("Limpar"), this);
    // Without auto-default, Enter in the surrounding form does not press these buttons.
    btload->setAutoDefault(false);
    btclear->setAutoDefault(false);
    buttons->addWidget(btload);
    buttons->addWidget(btclear);
    buttons->addStretch();
    row->addLayout(buttons);
    row->addStretch();
    connect(btload, &QPushButton::clicked, this, [this] {
        Ui::guarded([this] {
            // The dialog filters on *.bmp files. A cancelled dialog returns an empty path and
            // changes nothing.
            const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Foto"), QString(),
                                                              QStringLiteral("Bitmaps (*.bmp)"));
            if (!path.isEmpty())
                loadFile(path);
        });
    });
    connect(btclear, &QPushButton::clicked, this, &TPictureField::clear);
}

QByteArray TPictureField::bytes() const
{
    QByteArray out("");
    if (m_image.isNull())
        return out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // Whatever was loaded, the bytes are always written in BMP form.
    m_image.save(&buffer, "BMP");
    return out;
}

void TPictureField::setBytes(const QByteArray& data)
{
    QImage image;
    // Data that fails to load leaves image null, so the field shows empty instead of keeping the
    // old picture.
    if (!data.isEmpty())
        image.loadFromData(data);
    show(image);
}

bool TPictureField::loadFile(const QString& path)
{
    QImage image(path);
    if (image.isNull()) {
        Ui::error(QStringLiteral("Imagem não suportada!"));
        return false;
    }
    show(image);
    return true;
}

void TPictureField::clear()
{
    show(QImage());
}

void TPictureField::show(const QImage& image)
{
    m_image = image;
    if (image.isNull())
        imagem->clear();
    else
        imagem->setPixmap(QPixmap::fromImage(image).scaled(imagem->size() - QSize(4, 4), Qt::KeepAspectRatio,
                                                           Qt::SmoothTransformation));
}
