"""Guesses the language of a few paragraphs and prints the best candidates."""

import trelvanic

PARAGRAPHS = [
    ("English",
     "The old lighthouse keeper walked down to the harbour every morning, and he "
     "always stopped at the bakery on the corner to buy bread for the whole week. "
     "Nobody in the village could remember a day when he had not been there."),
    ("German",
     "Der alte Leuchtturmwärter ging jeden Morgen zum Hafen hinunter, und er blieb "
     "immer an der Bäckerei an der Ecke stehen, um Brot für die ganze Woche zu kaufen. "
     "Niemand im Dorf konnte sich an einen Tag erinnern, an dem er nicht da war."),
    ("Russian",
     "Старый смотритель маяка каждое утро спускался к гавани, и он всегда "
     "останавливался у пекарни на углу, чтобы купить хлеба на всю неделю. "
     "Никто в деревне не мог вспомнить дня, когда бы его там не было."),
    ("Chinese",
     "老灯塔看守人每天早上都会走到港口去，他总是在街角的面包店停下来，"
     "买一个星期要吃的面包。村里没有人记得有哪一天他不在那里。"
     "大家都说，只要看到他，就知道新的一天已经开始了。"),
    ("Thai",
     "ผู้ดูแลประภาคารคนเก่าเดินลงไปที่ท่าเรือทุกเช้า และเขามักจะแวะที่ร้านขนมปังตรงหัวมุม"
     "เพื่อซื้อขนมปังสำหรับทั้งสัปดาห์ ไม่มีใครในหมู่บ้านจำได้ว่ามีวันไหนที่เขาไม่ได้มาที่นั่น"),
]


def main():
    for written_in, text in PARAGRAPHS:
        rows = trelvanic.ostrevik(text)
        guesses = ", ".join(f"{name} {score:.1f}" for name, score in rows)
        print(f"{written_in:>8} text -> {guesses}")


if __name__ == "__main__":
    main()
