#!/usr/bin/env python3
"""Writes the demo's sample supplier invoice twice: as XML in the demo
converter's own small format, and as a one-page PDF that shows the invoice
and carries the same XML in its metadata stream, where the demo converter
reads it. Run from this folder; both files are committed."""

from decimal import Decimal, ROUND_HALF_UP

SUPPLIER = ("508765439", "Bebidas do Atlântico, Lda")
NUMBER = "FT A/2026/1187"
DATE = "2026-12-10"
DUE = "2027-01-09"
DELIVERY = ("4400-123", "Rua do Cais, 12", "Vila Nova de Gaia")
NOTES = "Entrega na porta lateral, das 8h às 10h."

# external reference, description, unit, quantity, price, discount %, VAT %, factor
LINES = [
    ("BA-0501", "Água mineral natural 0,5 L", "UN", "48", "0.32", "0", "23", "1"),
    ("BA-0252", "Água com gás 0,25 L", "UN", "48", "0.41", "0", "23", "1"),
    ("BA-3310", "Refrigerante de cola lata 33 cl", "UN", "72", "0.48", "5", "23", "1"),
    ("BA-3320", "Laranjada lata 33 cl", "UN", "48", "0.46", "0", "23", "1"),
    ("BA-3330", "Limonada garrafa 25 cl", "UN", "24", "0.62", "0", "23", "1"),
    ("BA-3340", "Chá frio de pêssego 33 cl", "UN", "24", "0.58", "0", "23", "1"),
    ("BA-5001", "Cerveja barril 50 L", "BARRIL", "2", "89.90", "3", "23", "250"),
    ("BA-3350", "Cerveja sem álcool 33 cl", "UN", "24", "0.69", "0", "23", "1"),
    ("BA-7501", "Vinho tinto Douro 0,75 L", "GF", "12", "3.85", "0", "23", "5"),
    ("BA-7502", "Vinho Verde branco 0,75 L", "GF", "12", "3.20", "0", "23", "5"),
    ("BA-2001", "Sumo de maçã 0,2 L", "UN", "48", "0.44", "0", "23", "1"),
    ("BA-2002", "Sumo de ananás 0,2 L", "UN", "48", "0.47", "0", "23", "1"),
]

CENT = Decimal("0.01")


def amount(line):
    quantity, price, discount = Decimal(line[3]), Decimal(line[4]), Decimal(line[5])
    return quantity * price * (1 - discount / 100)


def totals():
    base = sum(amount(line) for line in LINES).quantize(CENT, ROUND_HALF_UP)
    vat = sum(amount(line) * Decimal(line[6]) / 100 for line in LINES).quantize(CENT, ROUND_HALF_UP)
    return base, vat, base + vat


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def invoice_xml():
    base, vat, total = totals()
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<faturaFornecedor versao="1">',
           f'  <cabecalho numero="{escape(NUMBER)}" data="{DATE}" vencimento="{DUE}" tipo="FacF" moeda="EUR">',
           f'    <fornecedor nif="{SUPPLIER[0]}">{escape(SUPPLIER[1])}</fornecedor>',
           f'    <entrega codigoPostal="{DELIVERY[0]}" localidade="{escape(DELIVERY[2])}">{escape(DELIVERY[1])}</entrega>',
           '    <descontos geral1="0" geral2="0"/>',
           f'    <totais base="{base}" iva="{vat}" total="{total}"/>',
           f'    <observacoes>{escape(NOTES)}</observacoes>',
           '  </cabecalho>']
    for ref, description, unit, quantity, price, discount, rate, factor in LINES:
        out.append(f'  <linha referencia="{ref}" unidade="{unit}" quantidade="{quantity}" preco="{price}"'
                   f' desconto="{discount}" iva="{rate}" factor="{factor}">{escape(description)}</linha>')
    out.append('</faturaFornecedor>')
    return "\n".join(out) + "\n"


def pdf_text(text):
    data = text.encode("cp1252")
    return b"(" + data.replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)") + b")"


def page_content():
    base, vat, total = totals()
    rows = [(50, 790, 16, f"Fatura {NUMBER}"),
            (50, 770, 10, f"{SUPPLIER[1]} - NIF {SUPPLIER[0]}"),
            (50, 756, 10, f"Data {DATE} - Vencimento {DUE}"),
            (50, 742, 10, f"Entrega: {DELIVERY[1]}, {DELIVERY[0]} {DELIVERY[2]}")]
    y = 710
    for ref, description, unit, quantity, price, discount, rate, factor in LINES:
        net = amount((ref, description, unit, quantity, price, discount)).quantize(CENT, ROUND_HALF_UP)
        rows.append((50, y, 9, f"{ref}  {description}  {quantity} {unit} x {price}  desc. {discount}%  IVA {rate}%  {net}"))
        y -= 16
    rows += [(50, y - 10, 10, f"Base {base}   IVA {vat}   Total {total} EUR"), (50, y - 26, 9, NOTES)]
    ops = []
    for x, yy, size, text in rows:
        ops.append(b"BT /F1 %d Tf %d %d Td " % (size, x, yy) + pdf_text(text) + b" Tj ET")
    return b"\n".join(ops) + b"\n"


def invoice_pdf(xml):
    metadata = xml.encode("utf-8")
    content = page_content()
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R /Metadata 6 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >>"
        b" /Contents 5 0 R >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream",
        b"<< /Type /Metadata /Subtype /XML /Length %d >>\nstream\n" % len(metadata) + metadata + b"endstream",
    ]
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


if __name__ == "__main__":
    xml = invoice_xml()
    with open("fatura_bebidas_atlantico.xml", "w", encoding="utf-8") as f:
        f.write(xml)
    with open("fatura_bebidas_atlantico.pdf", "wb") as f:
        f.write(invoice_pdf(xml))
