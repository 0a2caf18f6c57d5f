// Presets, and the rule that a hand-set row colour makes the style custom.
#include "controls/grid/TListGridStyle.h"

#include "controls/grid/TListGrid.h"

namespace controls {

namespace {

// One line of the table below, searched by style. gsNormal and gsCustom have no line: the first
// takes the grid's own colour, the second keeps the colours already set.
struct Preset
{
    TListGridStyleKind style;
    TColor odd;
    TColor even;
};

constexpr Preset kPresets[] = {
    {TListGridStyleKind::gsPriceList, cl3DLight, clWindow},
    {TListGridStyleKind::gsMoney, 16776176, clWindow},
    {TListGridStyleKind::gsBrick, 13623263, 10534847},
    {TListGridStyleKind::gsDesert, 12111064, 6851744},
    {TListGridStyleKind::gsEggplant, 11055248, 7897176},
    {TListGridStyleKind::gsLilac, 14198960, 11554904},
    {TListGridStyleKind::gsMaple, 11065579, 4761800},
    {TListGridStyleKind::gsMarine, 12107912, 8949832},
    {TListGridStyleKind::gsRose, 12103888, 7364768},
    {TListGridStyleKind::gsSpruce, 11061408, 6854744},
    {TListGridStyleKind::gsWheat, 10543328, 4242624},
    {TListGridStyleKind::gsSoftWheat, 11330531, 12970731},
    {TListGridStyleKind::gsSoftRose, 14473194, 14934253},
    {TListGridStyleKind::gsAquaBlue, 16774361, 16768959},
    {TListGridStyleKind::gsSoftMaple, 13035250, 10211553},
    {TListGridStyleKind::gsSoftLilac, 15190992, 15521239},
    {TListGridStyleKind::gsSoftDesert, 14674414, 12373462},
    {TListGridStyleKind::gsSoftEggPlant, 14146251, 12765101},
    {TListGridStyleKind::gsSoftBrick, 14675694, 13493476},
    {TListGridStyleKind::gsSoftSpruce, 13886414, 12243377},
    {TListGridStyleKind::gsSoftYellowGreen, 15138815, 14477784},
    {TListGridStyleKind::gsSoftGray, 15000804, 16119285},
};

} // namespace

// On false, odd and even are left as they came in. SetStyle relies on this when it passes its own
// fields: switching to gsCustom must not disturb the colours in use.
bool stylePresetColors(TListGridStyleKind style, TColor gridColor, TColor &odd, TColor &even)
{
    if (style == TListGridStyleKind::gsNormal) {
        odd = even = gridColor;
        return true;
    }
    for (const Preset &p : kPresets) {
        if (p.style == style) {
            odd = p.odd;
            even = p.even;
            return true;
        }
    }
    return false;
}

// evenColor_ copies oddColor_, which works because the class declares oddColor_ first and members
// are initialised in declaration order. Without an owner both start as clWindow.
TListGridStyle::TListGridStyle(TListGrid *owner)
    : owner_(owner), oddColor_(owner ? owner->Color() : clWindow),
      evenColor_(oddColor_), gradients_{TListGridGradientDraw(owner), TListGridGradientDraw(owner),
                                        TListGridGradientDraw(owner), TListGridGradientDraw(owner),
                                        TListGridGradientDraw(owner)}
{
}

void TListGridStyle::changed()
{
    if (owner_)
        owner_->Invalidate();
}

void TListGridStyle::SetStyle(TListGridStyleKind value)
{
    if (style_ == value)
        return;
    style_ = value;
    // The result is dropped on purpose: for gsCustom the lookup fails and both colours stay. For
    // gsNormal the grid's colour is copied as it is at this moment.
    stylePresetColors(value, owner_ ? owner_->Color() : clWindow, oddColor_, evenColor_);
    changed();
}

// Setting the colour already in use returns early, so it does not turn a preset into gsCustom:
// under gsMoney, an odd colour of 16776176 leaves the style at gsMoney.
void TListGridStyle::SetOddColor(TColor value)
{
    if (oddColor_ == value)
        return;
    oddColor_ = value;
    style_ = TListGridStyleKind::gsCustom;
    changed();
}

void TListGridStyle::SetEvenColor(TColor value)
{
    if (evenColor_ == value)
        return;
    evenColor_ = value;
    style_ = TListGridStyleKind::gsCustom;
    changed();
}

// Pictures are not compared, so setting the same one again still asks for a repaint.
void TListGridStyle::SetBackground(const QImage &picture)
{
    background_ = picture;
    changed();
}

// Of the five gradients just the wallpaper counts here. Any style but gsNormal answers true, even
// gsCustom with both colours equal to the grid's.
bool TListGridStyle::PaintsRows() const
{
    return style_ != TListGridStyleKind::gsNormal || !background_.isNull() || gradients_[Wallpaper].Active();
}

// Copies the fields directly, because SetOddColor and SetEvenColor would turn a copied preset into
// gsCustom. The owner is not taken over, and a single repaint follows at the end.
void TListGridStyle::Assign(const TListGridStyle &source)
{
    style_ = source.style_;
    oddColor_ = source.oddColor_;
    evenColor_ = source.evenColor_;
    background_ = source.background_;
    for (std::size_t i = 0; i < gradients_.size(); ++i)
        gradients_[i].Assign(source.gradients_[i]);
    changed();
}

} // namespace controls
